// A stand-in of a system DLL: its export table (generated from the list beside this file)
// forwards every function to OrvSim.dll, the simulated machine. It has no code of its own.
