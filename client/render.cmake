# The world of the active area drawn through the painter interface, which the platform implements and
# tests record.
add_library(quillmere_render STATIC src/render/renderer.cpp)
qm_export_folder(quillmere_render ${CMAKE_CURRENT_SOURCE_DIR}/src/render)
target_link_libraries(quillmere_render PUBLIC quillmere_render_painter quillmere_state quillmere_base PRIVATE qm_warnings)

# What the platform implements: the painter interface alone, not the world it paints.
add_library(quillmere_render_painter INTERFACE)
qm_export_headers(quillmere_render_painter ${CMAKE_CURRENT_SOURCE_DIR}/src/render painter.hpp)
target_link_libraries(quillmere_render_painter INTERFACE quillmere_base)
