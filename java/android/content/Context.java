package android.content;

/** Host stand-in for the application's context. */
public class Context {}
