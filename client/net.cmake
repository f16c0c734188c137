# Address parsing and the network worker. Beast stays inside network.cpp: it is slow to compile.
find_package(Boost 1.81 REQUIRED CONFIG)
find_package(OpenSSL 3 REQUIRED)

# net_internal/ holds what only this library and its tests read: how a URL becomes a connection
# target, and the address pieces (letter case, IP literals, ports) both parsers share.
add_library(quillmere_net STATIC
  src/ws_url.cpp
  src/network.cpp
  net_internal/address_text.cpp
  net_internal/connection_target.cpp)
target_include_directories(quillmere_net PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src
                           PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/net_internal)
target_link_libraries(quillmere_net PUBLIC quillmere_shared
                      PRIVATE qm_warnings quillmere_text quillmere_json fmt::fmt Boost::headers OpenSSL::SSL OpenSSL::Crypto Threads::Threads)
