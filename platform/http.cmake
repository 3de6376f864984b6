# HTTP client adapter on libcurl: the service's exchanges (no Qt).
find_package(CURL REQUIRED)
add_library(platform_http STATIC ${CMAKE_CURRENT_LIST_DIR}/http_client.cpp)
target_include_directories(platform_http PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(platform_http PUBLIC CURL::libcurl)
