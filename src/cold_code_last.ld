/* Added to the linker's own script: the code marked cold (the data commands', and the rarely
   taken parts of the rest) in a section of its own after the other code, rather than first,
   where the pages around the entry points that every start calls would bring it into memory. */
SECTIONS
{
  .text.unlikely : { *(.text.unlikely .text.*_unlikely .text.unlikely.*) }
}
INSERT AFTER .text;
