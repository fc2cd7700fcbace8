# Compiler flags shared by every target.
#
# The render is exact to the bit: floating-point operations must happen in the
# order and precision the source gives, on every compiler and platform. So no
# contraction into fused multiply-adds, no fast-math and no host-specific -march.

add_library(brivane_flags INTERFACE)
target_compile_options(brivane_flags INTERFACE
  -Wall -Wextra
  -ffp-contract=off
  -fno-fast-math)

if(BRIVANE_SANITIZE)
  set(BRIVANE_SANITIZER_FLAGS
    -fsanitize=address,undefined,float-cast-overflow
    -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  target_compile_options(brivane_flags INTERFACE ${BRIVANE_SANITIZER_FLAGS})
  target_link_options(brivane_flags INTERFACE ${BRIVANE_SANITIZER_FLAGS})
endif()
