# Tests of the image library adapter: the view, its reader/writer, its processor and the zoom
# pyramid, on pictures the tests make (offscreen Qt).
if(TESSIVO_BUILD_APP)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  tessivo_add_test(platform_image_test OWN_MAIN
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/image_test_main.cpp
            ${CMAKE_CURRENT_LIST_DIR}/test_pictures.cpp
            ${CMAKE_CURRENT_LIST_DIR}/zoom_pyramid_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/image_view_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/image_io_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/image_proc_test.cpp
    LIBS platform_image Qt6::Test)
  target_include_directories(platform_image_test PRIVATE ${CMAKE_SOURCE_DIR})
endif()
