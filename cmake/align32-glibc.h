/* Forced first include of the align32 lane (cmake/TesselLane.cmake).
 *
 * -malign-double aligns 64-bit members to 8 inside every record, glibc's
 * included, but this machine's 32-bit glibc was built for the i386 ABI,
 * which aligns them to 4. With 64-bit file offsets and time stamps the
 * records the library shares with glibc (stat, timespec, dirent) would then
 * disagree on their layout. Declaring them here under 4-byte packing keeps
 * them as glibc lays them out; the lane's own records still get the 8-byte
 * alignment it is there to check. Bionic on 32-bit ARM lays these records
 * out for its own ABI, so nothing of this is needed on a device. */
#if defined(__i386__)
#pragma pack(push, 4)
#include <sys/types.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <dirent.h>
#pragma pack(pop)
#endif
