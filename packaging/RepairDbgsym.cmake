# Run by CPack after it has written the packages (CPACK_POST_BUILD_SCRIPTS). CMake 3.25 writes
# the dbgsym package's md5sums with the paths of its own staging folder, so dpkg --verify and
# debsums would find none of its files, and gives it no documentation folder. The package is
# rebuilt with md5sums of its real paths and the documentation folder pointing to the main
# package's, as Debian's own dbgsym packages have it.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "-dbgsym_[^/]*\\.ddeb$")
        continue()
    endif()
    set(tree "${package}.tree")
    file(REMOVE_RECURSE "${tree}")
    execute_process(COMMAND dpkg-deb -R "${package}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND sh -c "find usr -type f | LC_ALL=C sort | xargs md5sum > DEBIAN/md5sums"
                    WORKING_DIRECTORY "${tree}" COMMAND_ERROR_IS_FATAL ANY)
    file(MAKE_DIRECTORY "${tree}/usr/share/doc")
    file(CREATE_LINK kesta-awp "${tree}/usr/share/doc/kesta-awp-dbgsym" SYMBOLIC)
    execute_process(COMMAND dpkg-deb --root-owner-group -Zxz -b "${tree}" "${package}" OUTPUT_QUIET
                    COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE "${tree}")
endforeach()
