# The platform layer: the SDL2 window with its OpenGL context, Dear ImGui's SDL2 and OpenGL3 backends,
# GL textures, the world painter on ImGui's background draw list and the window icon.
find_package(SDL2 REQUIRED CONFIG)
find_package(OpenGL REQUIRED)
find_package(Freetype REQUIRED)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)

# The compiled-in copy of the sprite sheet; the client uses it only for the window icon.
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/embedded_gfx.cpp
  COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tools/embed.py ${PROJECT_SOURCE_DIR}/assets/gfx.png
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
target_include_directories(quillmere_platform PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_link_libraries(quillmere_platform
  PUBLIC quillmere_gui_draw PkgConfig::IMGUI SDL2::SDL2 OpenGL::GL Freetype::Freetype ${CMAKE_DL_LIBS}
  PRIVATE qm_warnings)
