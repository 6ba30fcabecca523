# The standalone application.
