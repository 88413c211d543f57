-- Run after a project or a pasted subtree has run, and after a property has
-- been copied: rebuilds the methods of every object from its ide_data.
build_methods (named_objects ())
