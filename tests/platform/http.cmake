# Tests of the HTTP adapter against a scripted loopback peer; the peer is shared with the tests of
# the service client and the program.
add_library(test_loopback_server STATIC ${CMAKE_CURRENT_LIST_DIR}/loopback_server.cpp)
target_include_directories(test_loopback_server PUBLIC ${CMAKE_SOURCE_DIR})
find_package(Threads REQUIRED)
target_link_libraries(test_loopback_server PUBLIC Threads::Threads)
tessivo_add_test(platform_http_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/http_client_test.cpp
                 LIBS platform_http test_loopback_server)
