# Debian's JUCE source package strips JUCE's bundled zlib, libpng and libjpeg: link the system's.
# An upstream JUCE tree (no debian/ folder) builds its own copies, so nothing is added there.
add_library (velkor_debian_juce_libs INTERFACE)
if (EXISTS "${VELKOR_JUCE_DIR}/debian")
    find_package (PkgConfig REQUIRED)
    pkg_check_modules (VELKOR_SYSTEM_IMAGE_LIBS REQUIRED IMPORTED_TARGET zlib libpng libjpeg)
    target_link_libraries (velkor_debian_juce_libs INTERFACE PkgConfig::VELKOR_SYSTEM_IMAGE_LIBS)
endif()
