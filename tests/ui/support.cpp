// Test support for the GUI: the headless ImGui context.
#include "support.hpp"

#include "ui/style.hpp"

namespace qm::test {

HeadlessGui::HeadlessGui(float width, float height) : context_(ImGui::CreateContext()) {
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = {width, height};
  io.DeltaTime = 1.0f / 60.0f;
  gui.fonts = ui::load_fonts(io);
  unsigned char* pixels = nullptr;
  int w = 0;
  int h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(uintptr_t{1}));
  ui::apply_style(ImGui::GetStyle());
  ui::set_item_log(&log_);
}

HeadlessGui::~HeadlessGui() {
  ui::set_item_log(nullptr);
  ImGui::DestroyContext(context_);
}

void HeadlessGui::frame(const std::function<void()>& draw) {
  log_.rects.clear();
  ImGui::NewFrame();
  draw();
  ImGui::Render();
  gui.frame_textures.clear();
}

ui::ItemRect HeadlessGui::rect(const std::string& name) const {
  const auto it = log_.rects.find(name);
  if (it == log_.rects.end()) {
    ADD_FAILURE() << "no widget marked " << name;
    return {};
  }
  return it->second;
}

void HeadlessGui::click(const std::string& name, const std::function<void()>& draw) {
  ImGuiIO& io = ImGui::GetIO();
  frame(draw);
  if (!has(name)) {
    ADD_FAILURE() << "no widget marked " << name << " to click";
    return;
  }
  io.MousePos = rect(name).centre();
  frame(draw);
  io.MouseDown[0] = true;
  frame(draw);
  io.MouseDown[0] = false;
  frame(draw);
}

void HeadlessGui::type(const std::string& name, const std::string& text, const std::function<void()>& draw) {
  click(name, draw);
  ImGui::GetIO().AddInputCharactersUTF8(text.c_str());
  frame(draw);
  frame(draw);
}

}  // namespace qm::test
