"""Media files as numpy arrays."""
