# The frame loop, its statistics, the start-up steps, the command line, the mirror file tests read, and
# the program.
add_library(quillmere_app STATIC src/frame_loop.cpp src/frame_stats.cpp src/startup.cpp src/command_line.cpp
                                 src/mirror_file.cpp)
target_include_directories(quillmere_app PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_link_libraries(quillmere_app PUBLIC quillmere_ui quillmere_core quillmere_net
                      PRIVATE qm_warnings nlohmann_json::nlohmann_json)
target_compile_definitions(quillmere_app PRIVATE QM_VERSION="${PROJECT_VERSION}")

add_executable(quillmere src/main.cpp)
target_link_libraries(quillmere PRIVATE quillmere_app quillmere_platform qm_warnings)
if(QM_SHEET_FROM_SOURCE_TREE)
  target_compile_definitions(quillmere PRIVATE QM_SOURCE_TREE="${PROJECT_SOURCE_DIR}")
endif()
# The sheet the client draws from, found beside the executable.
add_custom_command(TARGET quillmere POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/assets/gfx.png
          $<TARGET_FILE_DIR:quillmere>/assets/gfx.png
  VERBATIM)
