/* A C program built with the flags pkg-config gives for orv-wireless and orv-gpio. */
#include <orv_wireless.h>
#include <stdio.h>
#include <vorsk.h>

int main(void) {
    char* json = NULL;
    OrvStatus wifi = OrvGetWifiInterfaceJasonInfo(&json);
    OrvFreeWirelessJsonBuffer(json);
    printf("wireless 0x%08X gpio 0x%08X\n", (unsigned)wifi, (unsigned)VorskInitialize());
    return 0;
}
