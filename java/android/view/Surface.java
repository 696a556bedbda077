package android.view;

/** Host stand-in for a drawing surface, which the mirroring bridge only passes along. */
public class Surface {}
