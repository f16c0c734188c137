# The world mirror and the interface state: areas and entities, the camera and its screen mapping,
# the tools, the windows, the embark form. No window, no GUI, no connection.
add_library(quillmere_state STATIC
  src/state/game_state.cpp
  src/state/camera.cpp
  src/state/footprint.cpp
  src/state/terrain.cpp
  src/state/tools.cpp
  src/state/windows.cpp
  src/state/embark.cpp
  src/state/debug_form.cpp
  src/state/diagnostics.cpp)
qm_export_folder(quillmere_state ${CMAKE_CURRENT_SOURCE_DIR}/src/state)
target_link_libraries(quillmere_state PUBLIC quillmere_shared quillmere_mirror quillmere_base PRIVATE fmt::fmt qm_warnings)
