# The platform layer: the SDL2 window with its OpenGL context, Dear ImGui's SDL2 and OpenGL3 backends,
# GL textures, the world painter on ImGui's background draw list and the window icon.
find_package(SDL2 REQUIRED CONFIG)
find_package(OpenGL REQUIRED)
find_package(Freetype REQUIRED)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)

# The GUI is written against Dear ImGui 1.86: its input fields (io.MousePos, io.KeysDown) and its SDL
# backend's header name changed in later releases, so another version fails here, not in mid-build.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_LIBRARIES PkgConfig::IMGUI)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)  # the interface is what matters: compile, do not link
check_cxx_source_compiles([=[
#include <imgui.h>
#include <backends/imgui_impl_sdl.h>
static_assert(IMGUI_VERSION_NUM >= 18600 && IMGUI_VERSION_NUM < 18700);
void press(ImGuiIO& io) { io.KeysDown[0] = io.MouseDown[0]; }
]=] QM_IMGUI_IS_1_86)
unset(CMAKE_TRY_COMPILE_TARGET_TYPE)
unset(CMAKE_REQUIRED_LIBRARIES)
if(NOT QM_IMGUI_IS_1_86)
  unset(QM_IMGUI_IS_1_86 CACHE)  # checked again on the next configure, once another ImGui is installed
  message(FATAL_ERROR "Quillmere needs Dear ImGui 1.86 with its SDL2 and OpenGL3 backends and FreeType built "
                      "in (Debian 12: libimgui-dev). The imgui found through pkg-config (version "
                      "'${IMGUI_VERSION}', headers in ${IMGUI_INCLUDE_DIRS}) does not offer that interface: "
                      "later releases changed the input API and renamed backends/imgui_impl_sdl.h.")
endif()

# The compiled-in copy of the sprite sheet: the window icon, and the client's sheet when it finds no
# gfx.png file.
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/embedded_gfx.cpp
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/embed.py ${PROJECT_SOURCE_DIR}/assets/gfx.png
          ${CMAKE_CURRENT_BINARY_DIR}/embedded_gfx.cpp gfx_png
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/embed.py ${PROJECT_SOURCE_DIR}/assets/gfx.png
  COMMENT "Embedding assets/gfx.png"
  VERBATIM)

add_library(quillmere_platform STATIC
  src/platform/window.cpp
  src/platform/sdl_input.cpp
  src/platform/event_queue.cpp
  src/platform/gl_texture.cpp
  src/platform/imgui_painter.cpp
  src/platform/icon.cpp
  ${CMAKE_CURRENT_BINARY_DIR}/embedded_gfx.cpp)
qm_export_folder(quillmere_platform ${CMAKE_CURRENT_SOURCE_DIR}/src/platform)
target_link_libraries(quillmere_platform
  PUBLIC quillmere_render_painter quillmere_base PkgConfig::IMGUI SDL2::SDL2 OpenGL::GL ${CMAKE_DL_LIBS}
  PRIVATE quillmere_ui Freetype::Freetype qm_warnings)
