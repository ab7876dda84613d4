// A stand-in of a system DLL: its export table (generated from the list beside this file)
// forwards every function to OrvSim.dll, the simulated machine. It has no code of its own; the
// stand-ins of wlanapi.dll and iphlpapi.dll also pass the functions the machine does not simulate
// to the system's DLL of their name (system_module.cpp).
