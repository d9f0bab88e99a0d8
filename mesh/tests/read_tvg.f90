! Reads a wet panel-model file with plain list-directed input, record by record, and prints
! what it found: the check that the file is read as its layout says by a Fortran reader.
program read_tvg
  implicit none
  character(len=200) :: fname, line, title
  character(len=1) :: code
  integer :: isym, npart, p, n1, n2, kt, fl, k, ios, cnt
  real :: t(6), x, y, z
  logical :: rf
  double precision :: sx, sy, sz
  call get_command_argument(1, fname)
  open(20, file=trim(fname), status='old')
  read(20, '(A)') line
  read(20, '(A)') title
  read(20, *) isym, code
  read(20, *) npart
  read(20, *) t
  read(20, *) rf
  write(*, '(A,A)') 'version ', trim(line)
  write(*, '(A,A)') 'title ', trim(title)
  write(*, '(A,I3,1X,A)') 'isym ', isym, code
  write(*, '(A,I6)') 'parts ', npart
  write(*, '(A,6ES16.8,L2)') 'placement ', t, rf
  do p = 1, npart
    read(20, *) n1, n2, kt, fl
    sx = 0
    sy = 0
    sz = 0
    do k = 1, (n1 + 1) * (n2 + 1)
      read(20, *) x, y, z
      sx = sx + x
      sy = sy + y
      sz = sz + z
    end do
    write(*, '(A,4I6,3ES25.16)') 'part ', n1, n2, kt, fl, sx, sy, sz
  end do
  read(20, *, iostat=ios) cnt
  write(*, '(A,2I6)') 'tail ', ios, cnt
end program read_tvg
