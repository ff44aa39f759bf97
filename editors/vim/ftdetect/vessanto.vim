" assembla's sources: vessanto.txt and *.vss; a modeline "vim:ft=vessanto" works wherever
" 'modeline' is on (vim turns it off for root).
autocmd BufNewFile,BufRead vessanto.txt,VESSANTO.TXT,*.vss set filetype=vessanto
