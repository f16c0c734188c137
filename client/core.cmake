# The game state and the application of server messages: no window, no GUI, testable on their own.
add_library(quillmere_core STATIC src/state.cpp src/net_messages.cpp src/renderer.cpp)
target_include_directories(quillmere_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_link_libraries(quillmere_core PUBLIC quillmere_shared quillmere_net fmt::fmt PRIVATE qm_warnings)
