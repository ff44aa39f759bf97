" assembla's sources: vessanto.txt and *.vss (a modeline "vim:ft=vessanto" works anywhere).
autocmd BufNewFile,BufRead vessanto.txt,VESSANTO.TXT,*.vss set filetype=vessanto
