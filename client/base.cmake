# The vocabulary every layer shares: typed text trimmed and cut, the random source, the log line,
# texture handles, colours and rectangles, the frame's input snapshot. Standard library only.
add_library(quillmere_base STATIC src/base/text.cpp src/base/random.cpp)
qm_export_folder(quillmere_base ${CMAKE_CURRENT_SOURCE_DIR}/src/base)
target_link_libraries(quillmere_base PRIVATE qm_warnings)
