# The translations: every po/<language>.po checked and compiled into
# locale/<language>/LC_MESSAGES/tarvik3d.mo in the build folder, where the
# program finds them beside itself, and installed into share/locale.
find_program(TARVIK_MSGFMT msgfmt REQUIRED)
file(GLOB po_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/po/*.po)
set(mo_files "")
foreach(po IN LISTS po_files)
  get_filename_component(language ${po} NAME_WE)
  set(mo_folder ${CMAKE_BINARY_DIR}/locale/${language}/LC_MESSAGES)
  add_custom_command(OUTPUT ${mo_folder}/tarvik3d.mo
    COMMAND ${CMAKE_COMMAND} -E make_directory ${mo_folder}
    COMMAND ${TARVIK_MSGFMT} --check --output-file=${mo_folder}/tarvik3d.mo ${po}
    DEPENDS ${po} VERBATIM)
  list(APPEND mo_files ${mo_folder}/tarvik3d.mo)
  install(FILES ${mo_folder}/tarvik3d.mo DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${language}/LC_MESSAGES)
endforeach()
add_custom_target(tarvik3d_translations ALL DEPENDS ${mo_files})
add_dependencies(tarvik3d tarvik3d_translations)

# The pseudo-translation the tests play the game in (po/pseudo.py): every text
# accented, a third longer and in brackets. Made from the catalogue in the
# build folder, in locale-pseudo/ beside locale/, so that the game never
# offers it as a language, and never installed.
if(TARVIK_TESTS)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(pseudo_folder ${CMAKE_BINARY_DIR}/locale-pseudo/en_XA/LC_MESSAGES)
  add_custom_command(OUTPUT ${pseudo_folder}/tarvik3d.mo
    COMMAND ${CMAKE_COMMAND} -E make_directory ${pseudo_folder}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/po/pseudo.py ${CMAKE_SOURCE_DIR}/po/tarvik3d.pot
            ${pseudo_folder}/tarvik3d.po en_XA
    COMMAND ${TARVIK_MSGFMT} --check --output-file=${pseudo_folder}/tarvik3d.mo ${pseudo_folder}/tarvik3d.po
    DEPENDS ${CMAKE_SOURCE_DIR}/po/pseudo.py ${CMAKE_SOURCE_DIR}/po/tarvik3d.pot VERBATIM)
  add_custom_target(tarvik3d_pseudo_translation ALL DEPENDS ${pseudo_folder}/tarvik3d.mo)
endif()
