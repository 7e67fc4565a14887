# The fuzz preset's compiler: clang++ of the LLVM release the lint uses (llvm.cmake), for libFuzzer and its
# sanitizers.
include(${CMAKE_CURRENT_LIST_DIR}/llvm.cmake)
if(NOT JOGO_LLVM)
  string(REPLACE ";" ", " versoes "${JOGO_LLVM_VERSOES}")
  message(FATAL_ERROR "The fuzz build takes clang++ from the LLVM release the lint uses, one of ${versoes} "
    "(cmake/llvm.txt), and none has clang-format and clang-tidy installed; scripts/test installs them")
endif()
set(CMAKE_CXX_COMPILER clang++-${JOGO_LLVM})
