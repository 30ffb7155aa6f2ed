# Run by cpack after it has written the .deb: the ar members (debian-binary,
# control.tar.gz, data.tar.gz) get mode 0644 in their headers, as
# dpkg-deb writes them. cpack takes them from the files it made, so they
# followed the umask of whoever ran cpack and two builds differed.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  execute_process(COMMAND sh -c [[
    deb=$1
    total=$(wc -c <"$deb")
    at=8  # after "!<arch>\n"; each header is 60 bytes, its mode at 40, size at 48
    while [ $((at + 60)) -le "$total" ]; do
      size=$(dd if="$deb" bs=1 skip=$((at + 48)) count=10 2>/dev/null | tr -d ' ')
      printf '100644  ' | dd of="$deb" bs=1 seek=$((at + 40)) conv=notrunc 2>/dev/null
      at=$((at + 60 + size + size % 2))
    done
  ]] sh "${deb}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
