# Window-side desktop shell adapter (Qt): opening addresses with the default handler.
if(TESSIVO_BUILD_APP)
  find_package(Qt6 REQUIRED COMPONENTS Gui)
  add_library(platform_desktop STATIC ${CMAKE_CURRENT_LIST_DIR}/desktop.cpp)
  target_include_directories(platform_desktop PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(platform_desktop PUBLIC Qt6::Gui)
endif()
