"""The exception every failed host call raises."""


class Error(Exception):
    """A host error: ``identifier`` is its message identifier, ``text`` the host's text."""

    def __init__(self, identifier, text):
        super().__init__(f"{identifier}: {text}")
        self.identifier = identifier
        self.text = text


class HostWarning(UserWarning):
    """A warning a block or module gave: ``identifier`` and ``text`` as for Error."""

    def __init__(self, identifier, text):
        super().__init__(f"{identifier}: {text}")
        self.identifier = identifier
        self.text = text


def issue_warnings(pairs, stacklevel=3):
    """Issues each (identifier, text) a call returned as a HostWarning, at the caller's caller."""
    import warnings
    for identifier, text in pairs:
        warnings.warn(HostWarning(identifier, text), stacklevel=stacklevel)
