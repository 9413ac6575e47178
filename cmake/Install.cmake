# What `cmake --install` puts where (GNUInstallDirs), and the Debian package `make package`
# builds from it with CPack: the programs, the manual the Help command opens, the desktop
# entry, the AppStream metainfo and the icons of the hicolor theme.
include(GNUInstallDirs)

set(TARVIK_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/tarvik)
set(TARVIK_APP_ID org.tarvik.Tarvik)
set(TARVIK_PACKAGING ${CMAKE_SOURCE_DIR}/packaging/linux)

install(TARGETS tarvik-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages (tarvik-cli's made from its own --help texts), the Debian changelog, gzipped
# as Debian wants them; shell completion that asks tarvik-cli --help for its words.
set(TARVIK_MAN_DIR ${CMAKE_BINARY_DIR}/share/man/man1)
add_custom_command(
  OUTPUT ${TARVIK_MAN_DIR}/tarvik-cli.1.gz ${TARVIK_MAN_DIR}/tarvik.1.gz ${CMAKE_BINARY_DIR}/share/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TARVIK_MAN_DIR}
  COMMAND bash ${TARVIK_PACKAGING}/make-cli-manpage.sh $<TARGET_FILE:tarvik-cli> ${PROJECT_VERSION}
          ${TARVIK_MAN_DIR}/tarvik-cli.1
  COMMAND gzip -9nf ${TARVIK_MAN_DIR}/tarvik-cli.1
  COMMAND gzip -9nc ${TARVIK_PACKAGING}/tarvik.1 > ${TARVIK_MAN_DIR}/tarvik.1.gz
  COMMAND gzip -9nc ${TARVIK_PACKAGING}/changelog > ${CMAKE_BINARY_DIR}/share/changelog.gz
  DEPENDS tarvik-cli ${TARVIK_PACKAGING}/make-cli-manpage.sh ${TARVIK_PACKAGING}/tarvik.1 ${TARVIK_PACKAGING}/changelog
  VERBATIM)
add_custom_target(manpages ALL DEPENDS ${TARVIK_MAN_DIR}/tarvik-cli.1.gz)
install(FILES ${TARVIK_MAN_DIR}/tarvik-cli.1.gz ${TARVIK_MAN_DIR}/tarvik.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/share/changelog.gz ${TARVIK_PACKAGING}/copyright DESTINATION ${TARVIK_DOC_DIR})
install(FILES ${TARVIK_PACKAGING}/tarvik-cli.bash DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions
        RENAME tarvik-cli)
install(FILES ${TARVIK_PACKAGING}/_tarvik-cli DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/zsh/vendor-completions)
# The manual sits where the program looks for it: share/doc/tarvik/manual beside bin.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/manual/ DESTINATION ${TARVIK_DOC_DIR}/manual)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${TARVIK_DOC_DIR})

if(TARVIK_GUI)
  install(TARGETS tarvik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${TARVIK_PACKAGING}/${TARVIK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
  install(FILES ${TARVIK_PACKAGING}/${TARVIK_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
  foreach(size 16 32 48 64 128 256)
    install(FILES ${TARVIK_PACKAGING}/icons/tarvik-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps RENAME tarvik.png)
  endforeach()
  install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/tarvik.svg
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvik)
set(CPACK_PACKAGE_VENDOR "Tarvik")
set(CPACK_PACKAGE_CONTACT "Tarvik <support@tarvik.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "recover deleted files from NTFS and FAT disks and images")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Tarvik reads disks and disk images below the file system and brings back\n"
  "deleted files of NTFS volumes and deleted files and folders of FAT12, FAT16\n"
  "and FAT32 volumes. The examined disk is only ever read. It ships a Qt desktop\n"
  "program (tarvik) and a command-line tool (tarvik-cli).")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tarvik.example/")
# The libraries the programs link are found by dpkg-shlibdeps; opening help pages needs these.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libewf is loaded when an EWF image is opened, so dpkg-shlibdeps does not see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libewf2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_STRIP_FILES ON)
include(CPack)
