# The photo step's picture view on a 24-megapixel JPEG: a capture of the framed region against a
# bare grab of the same rectangle, and a zoom step with its capture against one plain Qt smooth
# draw of the visible region.
if(TESSIVO_BUILD_APP)
  add_executable(image_view_bench ${CMAKE_CURRENT_LIST_DIR}/image_view_bench.cpp)
  target_link_libraries(image_view_bench PRIVATE platform_image)
endif()
