/* A C test of the user's kind built with the flags pkg-config gives for orv-wireless and orv-sim:
 * the simulated machine's WLAN service stopped through its control API, then started again. */
#include <orv_sim.h>
#include <orv_wireless.h>
#include <stdio.h>

int main(void) {
    char* json = NULL;
    OrvSimSetWlanService(0);
    OrvStatus stopped = OrvGetWifiInterfaceJasonInfo(&json);
    OrvFreeWirelessJsonBuffer(json);
    OrvSimSetWlanService(1);
    OrvStatus started = OrvGetWifiInterfaceJasonInfo(&json);
    OrvFreeWirelessJsonBuffer(json);
    printf("stopped 0x%08X started 0x%08X\n", (unsigned)stopped, (unsigned)started);
    return 0;
}
