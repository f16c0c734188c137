# The connection (the worker thread, its queues, Beast and OpenSSL inside network.cpp: it is slow to
# compile), the server address, and the recording and replay links.
find_package(Boost 1.81 REQUIRED CONFIG)
find_package(OpenSSL 3 REQUIRED)

# net_internal/ holds what only this library and its tests read: how a URL becomes a connection
# target, and the address pieces (letter case, IP literals, ports) both parsers share.
add_library(quillmere_net STATIC
  src/net/ws_url.cpp
  src/net/network.cpp
  src/net/recorder.cpp
  src/net/replay.cpp
  net_internal/address_text.cpp
  net_internal/connection_target.cpp)
qm_export_folder(quillmere_net ${CMAKE_CURRENT_SOURCE_DIR}/src/net)
target_include_directories(quillmere_net PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/net_internal)
target_link_libraries(quillmere_net PUBLIC quillmere_net_orders quillmere_shared quillmere_recording
                      PRIVATE quillmere_base qm_warnings quillmere_json fmt::fmt Boost::headers OpenSSL::SSL
                              OpenSSL::Crypto Threads::Threads)

# What the GUI and the input may see of the connection: sending orders, and what a replay shows. The
# rest of net/ (receiving, the worker, replays' control) does not compile where only this is linked.
add_library(quillmere_net_orders INTERFACE)
qm_export_headers(quillmere_net_orders ${CMAKE_CURRENT_SOURCE_DIR}/src/net orders.hpp replay_view.hpp)
target_link_libraries(quillmere_net_orders INTERFACE quillmere_shared)
