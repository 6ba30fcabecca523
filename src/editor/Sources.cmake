# The processor's window.
tovi_add_sources (
    ${CMAKE_CURRENT_LIST_DIR}/CachedLayer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ClockHand.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DevicePicture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GeneratorEditor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GeneratorSurface.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HeaderCornerLayer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LevelBar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PresetMiniClock.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StaticSurfaceLayer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SurfaceDrawing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SurfaceState.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UserBitsPanel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WindowBuffer.cpp)
