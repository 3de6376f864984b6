# Image library adapter (Qt): the picture view, its reader/writer and processor, the zoom pyramid
# and the clipboard's picture, standing for TImageEnView, TImageEnIO and TImageEnProc.
if(TESSIVO_BUILD_APP)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  add_library(platform_image STATIC
    ${CMAKE_CURRENT_LIST_DIR}/clipboard.cpp
    ${CMAKE_CURRENT_LIST_DIR}/image_io.cpp
    ${CMAKE_CURRENT_LIST_DIR}/image_proc.cpp
    ${CMAKE_CURRENT_LIST_DIR}/image_view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/zoom_pyramid.cpp)
  target_include_directories(platform_image PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(platform_image PUBLIC Qt6::Widgets tessdb_core)
endif()
