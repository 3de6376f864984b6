# The crop frame list: its mouse router against an empty application event filter, and one
# animation tick against a paint of a frame's ring alone and a repaint of the whole host.
if(TESSIVO_BUILD_APP)
  add_executable(frame_bench ${CMAKE_CURRENT_LIST_DIR}/frame_bench.cpp)
  target_link_libraries(frame_bench PRIVATE tessivo_frame benchmark::benchmark)
endif()
