# Writing a user's file so that a failed write never costs the file on disk:
# juce_core and the system's file calls only. The application and tovi-ltc
# both use it.
tovi_add_product_library (ToviFiles
    ${CMAKE_CURRENT_LIST_DIR}/AtomicFileWrite.cpp)
