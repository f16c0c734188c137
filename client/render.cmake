# The world of the active area drawn through the painter interface, which the platform implements and
# tests record.
add_library(quillmere_render STATIC src/render/renderer.cpp)
qm_export_folder(quillmere_render ${CMAKE_CURRENT_SOURCE_DIR}/src/render)
target_link_libraries(quillmere_render PUBLIC quillmere_state quillmere_base PRIVATE qm_warnings)
