# Address parsing and the network worker. Beast stays inside network.cpp: it is slow to compile.
find_package(Boost 1.81.0 EXACT REQUIRED CONFIG)
find_package(OpenSSL 3 REQUIRED)

add_library(quillmere_net STATIC src/text.cpp src/ws_url.cpp src/network_url.cpp src/network.cpp)
target_include_directories(quillmere_net PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_link_libraries(quillmere_net PUBLIC quillmere_shared
                      PRIVATE qm_warnings Boost::headers OpenSSL::SSL OpenSSL::Crypto Threads::Threads)
