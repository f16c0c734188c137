# The frame's keys and pointer turned into tool changes and orders.
add_library(quillmere_input STATIC src/input/handle_input.cpp src/input/order_tools.cpp src/input/placement.cpp)
qm_export_folder(quillmere_input ${CMAKE_CURRENT_SOURCE_DIR}/src/input)
target_link_libraries(quillmere_input PUBLIC quillmere_state quillmere_net_orders PRIVATE qm_warnings fmt::fmt)
