# The frame loop and its rooms (pacing, the screens, the reconnect schedule, the replay's controls), the
# start-up steps, the command line, and the program.
add_library(quillmere_app STATIC
  src/app/frame_loop.cpp
  src/app/frame_pacer.cpp
  src/app/frame_stats.cpp
  src/app/title_screen.cpp
  src/app/connecting_screen.cpp
  src/app/embark_screen.cpp
  src/app/playing_screen.cpp
  src/app/reconnect.cpp
  src/app/replay_control.cpp
  src/app/poll_phase.cpp
  src/app/app_context.cpp
  src/app/startup.cpp
  src/app/command_line.cpp)
qm_export_folder(quillmere_app ${CMAKE_CURRENT_SOURCE_DIR}/src/app)
target_link_libraries(quillmere_app
  PUBLIC quillmere_ui quillmere_input quillmere_sync quillmere_render quillmere_net quillmere_state quillmere_base
  PRIVATE qm_warnings fmt::fmt Threads::Threads)
target_compile_definitions(quillmere_app PRIVATE QM_VERSION="${PROJECT_VERSION}")

add_executable(quillmere src/app/main.cpp)
target_link_libraries(quillmere PRIVATE quillmere_app quillmere_platform qm_warnings)
if(QM_SHEET_FROM_SOURCE_TREE)
  target_compile_definitions(quillmere PRIVATE QM_SOURCE_TREE="${PROJECT_SOURCE_DIR}")
endif()
# The sheet the client draws from, found beside the executable.
add_custom_command(TARGET quillmere POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/assets/gfx.png
          $<TARGET_FILE_DIR:quillmere>/assets/gfx.png
  VERBATIM)
