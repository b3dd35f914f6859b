"""A typed program with mistakes that the package's hints must catch: mypy
--strict must report each line marked "mistake", and no other."""

import torvik

torvik.pack("text")  # mistake: a str is no buffer
torvik.unpack(None)  # mistake: None is no buffer
torvik.unpack(b"FRLZ", None)  # mistake: None is no ID
torvik.pack(b"data", "e")  # mistake: a mode is a torvik.Mode
size: str = torvik.read_header(b"").data_size  # mistake: sizes are int
