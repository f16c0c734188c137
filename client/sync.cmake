# Server messages applied to the state, one table of handlers per phase, and the mirror file tests read.
add_library(quillmere_sync STATIC src/sync/net_messages.cpp src/sync/mirror_file.cpp)
qm_export_folder(quillmere_sync ${CMAKE_CURRENT_SOURCE_DIR}/src/sync)
target_link_libraries(quillmere_sync PUBLIC quillmere_state PRIVATE qm_warnings fmt::fmt nlohmann_json::nlohmann_json)
