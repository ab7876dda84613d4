/* A C program built with the flags pkg-config gives for orv-wireless, orv-gpio and orv-sim: the
 * simulated machine's WLAN service stopped through its control API, then started again. */
#include <orv_sim.h>
#include <orv_wireless.h>
#include <stdio.h>
#include <vorsk.h>

int main(void) {
    char* json = NULL;
    OrvSimSetWlanService(0);
    OrvStatus stopped = OrvGetWifiInterfaceJasonInfo(&json);
    OrvFreeWirelessJsonBuffer(json);
    OrvSimSetWlanService(1);
    OrvStatus wifi = OrvGetWifiInterfaceJasonInfo(&json);
    OrvFreeWirelessJsonBuffer(json);
    printf("stopped 0x%08X\n", (unsigned)stopped);
    printf("wireless 0x%08X gpio 0x%08X\n", (unsigned)wifi, (unsigned)VorskInitialize());
    return 0;
}
