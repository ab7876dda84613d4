// A stand-in of a system DLL: its export table (generated from the list beside this file)
// forwards every function to OrvSim.dll, the simulated machine. It has no code of its own; the
// stand-in of iphlpapi.dll also passes the functions the machine does not simulate to the
// system's iphlpapi.dll (system_ip_helper.cpp).
