# The GUI: style and fonts, the sprite atlas and its widgets, the screens. ImGui only (no window), so
# tests run every screen on a headless ImGui context.
find_package(ICU REQUIRED COMPONENTS uc)
find_package(Fontconfig REQUIRED)

foreach(font IN ITEMS DejaVuSans:dejavu_sans_ttf DejaVuSansMono:dejavu_sans_mono_ttf)
  string(REPLACE ":" ";" parts ${font})
  list(GET parts 0 file)
  list(GET parts 1 function)
  set(ttf ${QM_FONT_DIR}/${file}.ttf)
  add_custom_command(
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/embedded_${function}.cpp
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/embed.py ${ttf}
            ${CMAKE_CURRENT_BINARY_DIR}/embedded_${function}.cpp ${function}
    DEPENDS ${PROJECT_SOURCE_DIR}/tools/embed.py ${ttf}
    COMMENT "Embedding ${file}.ttf"
    VERBATIM)
  list(APPEND embedded_fonts ${CMAKE_CURRENT_BINARY_DIR}/embedded_${function}.cpp)
endforeach()

add_library(quillmere_ui STATIC
  src/ui/gui.cpp
  src/ui/gui_draw.cpp
  src/ui/style.cpp
  src/ui/fonts.cpp
  src/ui/system_fonts.cpp
  src/ui/text_fields.cpp
  src/ui/spritesheet_atlas.cpp
  src/ui/overview.cpp
  src/ui/stockpile_totals.cpp
  src/ui/asks.cpp
  src/ui/widgets/atlas_sprite.cpp
  src/ui/widgets/labeled_bar.cpp
  src/ui/widgets/text_rows.cpp
  src/ui/screens/title.cpp
  src/ui/screens/embark.cpp
  src/ui/components/game_chrome.cpp
  src/ui/components/panel_views.cpp
  src/ui/components/hud.cpp
  src/ui/components/replay_bar.cpp
  src/ui/components/toolbar.cpp
  src/ui/components/tool_flyout.cpp
  src/ui/components/order_sections.cpp
  src/ui/components/placement_lists.cpp
  src/ui/components/interior_editor.cpp
  src/ui/components/info_panel.cpp
  src/ui/components/entity_summary.cpp
  src/ui/components/recipe.cpp
  src/ui/components/work_controls.cpp
  src/ui/components/toast.cpp
  src/ui/widgets/destroying_button.cpp
  src/ui/components/notices.cpp
  src/ui/components/messages_window.cpp
  src/ui/components/tool_hint.cpp
  src/ui/components/connection_banner.cpp
  src/ui/components/population.cpp
  src/ui/components/stockpile.cpp
  src/ui/components/overview_window.cpp
  src/ui/components/map_view.cpp
  src/ui/components/rename_dialog.cpp
  src/ui/components/faction_goals_panel.cpp
  src/ui/components/areas_window.cpp
  src/ui/components/portals_panel.cpp
  src/ui/pointer_over_gui.cpp
  src/ui/item_log_file.cpp
  ${embedded_fonts})
qm_export_folder(quillmere_ui ${CMAKE_CURRENT_SOURCE_DIR}/src/ui)
# The state and the orders stay private: the platform links this library for the drawing helpers, and
# must not reach the game through it. Whoever includes a screen's or a panel's header links the state
# itself (the application, the tests).
target_link_libraries(quillmere_ui
  PUBLIC quillmere_base PkgConfig::IMGUI fmt::fmt
  PRIVATE quillmere_state quillmere_net_orders qm_warnings Freetype::Freetype Fontconfig::Fontconfig ICU::uc
          nlohmann_json::nlohmann_json)

# The atlas learns which characters are drawn where every text is drawn: ImDrawList::AddText, both
# overloads, which ImGui 1.86 offers no hook in. The link sends each call, ImGui's own widgets' among
# them, through src/ui/fonts.cpp first (--wrap, as GNU ld and lld have it); --undefined makes the link
# take that object even when nothing else asks for it, before the ImGui library that calls it.
include(CheckLinkerFlag)
check_linker_flag(CXX "LINKER:--wrap=qm_probe" QM_LINKER_WRAPS)
if(NOT QM_LINKER_WRAPS)
  message(FATAL_ERROR "The GUI needs a linker with --wrap (GNU ld, gold or lld) to see the text ImGui draws.")
endif()
foreach(symbol IN ITEMS _ZN10ImDrawList7AddTextEPK6ImFontfRK6ImVec2jPKcS7_fPK6ImVec4
                        _ZN10ImDrawList7AddTextERK6ImVec2jPKcS4_)
  target_link_options(quillmere_ui INTERFACE "LINKER:--wrap=${symbol}" "LINKER:--undefined=__wrap_${symbol}")
endforeach()
