// SPDX-License-Identifier: GPL-3.0-or-later
// One #include, compiled with the include path of one library of the core:
// it builds only when the header lies in the library's own folders or below.
#include TARVIC_PROBE_HEADER
