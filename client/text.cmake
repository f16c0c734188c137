# The UTF-8 text players type, trimmed and cut: standard library only, shared by the address parsing
# and the screens.
add_library(quillmere_text STATIC src/text.cpp)
target_include_directories(quillmere_text PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_link_libraries(quillmere_text PRIVATE qm_warnings)
