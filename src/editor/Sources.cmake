# The processor's window.
