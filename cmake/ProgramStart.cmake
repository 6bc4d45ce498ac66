# What a program of the release build pays before its main routine: the loader maps each
# shared library, applies its relocations (libstdc++ alone makes about 2,000 symbol
# lookups) and faults in the pages it writes. On a virtual machine every page fault and
# `mprotect` of a freshly mapped library costs far more than its instructions (bench/README.md,
# "A process that plays a file"). So where the build is not instrumented (no sanitizers, no
# fuzzing), the codec libraries and pugixml are linked in from their static archives
# (audio/ and platform/ pick them), and the programs that start most often take the C++
# runtime in too: a process that plays an MP3 maps libc, libm and the loader beside itself.
#
# The sanitizer and fuzz builds keep the shared libraries: their runtimes must be the only
# ones in a process. -DSONBRIX_STATIC_LIBRARIES=OFF keeps them shared in the release build
# too, for a package that must leave the libraries replaceable by its users (LAME's LGPL).
option(SONBRIX_STATIC_LIBRARIES "Link the codec libraries, pugixml and the C++ runtime into the release programs" ON)
if(SONBRIX_SANITIZE OR SONBRIX_FUZZ)
  set(SONBRIX_STATIC_LIBRARIES OFF)
endif()

# The programs named take the C++ runtime in, and are linked by GNU ld, whose relocations
# come packed (DT_RELR, glibc 2.36) and bound at start (the whole RELRO read-only).
# A program that loads device libraries running on the shared platform library (today-host)
# must not be named: the shared platform and the program would each have a C++ runtime.
# Back-end modules (SDL, FFmpeg) bring their own through libstdc++.so when a process opens
# one; only plain virtual interfaces cross to them, no exception and no runtime object.
function(sonbrix_quick_start)
  if(NOT SONBRIX_STATIC_LIBRARIES)
    return()
  endif()
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=bfd;-Wl,-z,pack-relative-relocs" SONBRIX_HAVE_PACKED_RELOCATIONS)
  foreach(target IN LISTS ARGN)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc -Wl,-z,now)
    if(SONBRIX_HAVE_PACKED_RELOCATIONS)
      target_link_options(${target} PRIVATE -fuse-ld=bfd -Wl,-z,pack-relative-relocs)
    endif()
  endforeach()
endfunction()
